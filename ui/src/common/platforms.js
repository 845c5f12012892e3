// Destination platforms of a plan or guide: names, presenter choices and reference labels.

function deepFreeze(value) {
  for (const inner of Object.values(value)) if (inner && typeof inner === 'object') deepFreeze(inner);
  return Object.freeze(value);
}

const avatarChoices = (platformLabel) => [
  { value: 'platform_avatar', label: platformLabel },
  { value: 'kelvaro_avatar', label: 'Kelvaro Avatar' },
  { value: 'no_avatar', label: 'No Avatar' },
];

const profiles = deepFreeze({
  self_shoot: {
    key: 'self_shoot',
    name: 'Record Myself',
    presenterOptions: [],
    masterLabel: 'Background / Set Inspiration',
    scenesLabel: 'Scene / Staging References',
  },
  heygen: {
    key: 'heygen',
    name: 'HeyGen',
    presenterOptions: avatarChoices('HeyGen Avatar'),
    masterLabel: 'Background / Master Visual',
    scenesLabel: 'Scene Reference Images',
  },
  capcut: {
    key: 'capcut',
    name: 'CapCut',
    presenterOptions: avatarChoices('CapCut Avatar'),
    masterLabel: 'Master Visual',
    scenesLabel: 'Scene Reference Images',
  },
  arcads: {
    key: 'arcads',
    name: 'Arcads.ai',
    presenterOptions: avatarChoices('Arcads Actor'),
    masterLabel: 'Background / Master Visual',
    scenesLabel: 'Scene Reference Images',
  },
  synthesia: {
    key: 'synthesia',
    name: 'Synthesia',
    presenterOptions: avatarChoices('Synthesia Avatar'),
    masterLabel: 'Background / Master Visual',
    scenesLabel: 'Scene Reference Images',
  },
  invideo: {
    key: 'invideo',
    name: 'InVideo AI',
    presenterOptions: [
      { value: 'no_avatar', label: 'No Avatar' },
      { value: 'kelvaro_avatar', label: 'Kelvaro Avatar' },
    ],
    masterLabel: 'Master Visual',
    scenesLabel: 'Scene Reference Images',
  },
});

// A key that is not in the table reads as HeyGen.
export function platformProfile(key) {
  return Object.prototype.hasOwnProperty.call(profiles, key) ? profiles[key] : profiles.heygen;
}

export function defaultVisualOptions(key) {
  const profile = platformProfile(key);
  return {
    presenter: profile.presenterOptions.length > 0 ? 'kelvaro_avatar' : 'creator',
    master: true,
    scenes: true,
  };
}
