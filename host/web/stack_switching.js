// The program's instance for browsers that switch stacks (JavaScript Promise
// Integration): the host's sleeps are imports that return a promise, and the
// browser suspends the WebAssembly's stack until it settles; main and the
// benchmark's decode, which may sleep, are exports that return a promise.
// Nothing in the program is instrumented for it, so its code runs as built.
// Emscripten 3.1.6 knows no such build, so the instance is made here, from
// the WebAssembly inside this file (wasmBinaryFile, getBinary, abort and
// ExitStatus are the glue's own, in whose scope this part runs).
Module['stackSwitching'] = true;
Module['instantiateWasm'] = function (imports, receiveInstance) {
  for (var name of ['pageYield', 'pageSleep', 'pageStayStopped']) {
    imports['env'][name] = new WebAssembly.Suspending(imports['env'][name]);
  }
  WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).then(function (result) {
    var exports = Object.assign({}, result.instance.exports);
    var main = WebAssembly.promising(exports['main']);
    exports['main'] = function (argc, argv) {
      var running = main(argc, argv);
      // A fault after the first sleep rejects this promise instead of
      // throwing to the caller: it is said as any other fault is.
      running.catch(function (error) {
        if (error instanceof ExitStatus) return;
        try {
          abort(error);
        } catch (thrown) {
          // abort throws what it was told, which is said already
        }
      });
      return running;
    };
    exports['vistrelBenchDecode'] = WebAssembly.promising(exports['vistrelBenchDecode']);
    receiveInstance({ exports: exports }, result.module);
  }, function (error) {
    readyPromiseReject(error);
  });
  return {};
};
