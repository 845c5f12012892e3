// The reference-image primitives the Prepare Images page generates with: the paid job runner,
// the Master Visual, scene references shared by key, the scene prompt and the reference
// history.
export const referenceImageJobs = {};
