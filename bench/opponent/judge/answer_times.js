// Linked before the choose command's browser-engine build: stamps each answer as it is printed
// and, at the end, the size of the module's memory, on standard error ("time MS", "memory BYTES").
// Each time runs from the previous answer (the first from the start of main) to this one.
Module['print'] = (function () {
  let last = null;
  Module['preRun'] = [function () { last = performance.now(); }];
  Module['onExit'] = function () {
    process.stderr.write('memory ' + wasmMemory.buffer.byteLength + '\n');
  };
  return function (text) {
    const now = performance.now();
    process.stdout.write(text + '\n');
    process.stderr.write('time ' + (now - last).toFixed(3) + '\n');
    last = now;
  };
})();
