// Times on the CapCut views: whole minutes and seconds with one decimal (75.25 reads 1:15.3).

export function formatTimecode(seconds) {
  const value = typeof seconds === 'number' && Number.isFinite(seconds) ? Math.max(0, seconds) : 0;
  // Counted in tenths so that 59.97 carries into the next minute (1:00.0).
  const tenths = Math.round(value * 10);
  const minutes = Math.floor(tenths / 600);
  const rest = tenths % 600;
  return `${minutes}:${`${Math.floor(rest / 10)}.${rest % 10}`.padStart(4, '0')}`;
}
