// Linked before the choose command's build for a page: the positions come from
// `window.choosePositions` as the command's standard input, and each answer is stamped as it
// is printed (from the previous answer, the first from the start of main) into
// `window.chooseTimes`; `window.chooseExit` holds the exit status once the command is done.
Module['preRun'] = [function () {
  const input = new TextEncoder().encode(window.choosePositions);
  let at = 0;
  FS.init(function () { return at < input.length ? input[at++] : null; }, null, null);
  window.chooseStarted = performance.now();
}];
Module['print'] = function (text) {
  const now = performance.now();
  const times = window.chooseTimes || (window.chooseTimes = []);
  const last = window.chooseLast || window.chooseStarted;
  times.push({ answer: text, ms: now - last });
  window.chooseLast = now;
};
Module['onExit'] = function (status) { window.chooseExit = status; };
