// The program's instance for browsers that switch stacks (JavaScript Promise
// Integration): the host's sleeps are imports that return a promise, and the
// browser suspends the WebAssembly's stack until it settles; main and the
// benchmark's decode, which may sleep, are exports that return a promise.
// Nothing in the program is instrumented for it, so its code runs as built.
// Emscripten 3.1.6 knows no such build, so the instance is made here, in the
// scope of the glue around it: the WebAssembly inside this file
// (wasmBinaryFile, getBinary), the imports as the glue's functions, the
// exports as the glue's wrappers name them (the names are shortened in an
// optimised build), abort and ExitStatus.
Module['stackSwitching'] = true;
Module['instantiateWasm'] = function (imports, receiveInstance) {
  var sleeps = [pageYield, pageSleep, pageStayStopped];
  for (var space of Object.values(imports)) {
    for (var name of Object.keys(space)) {
      if (sleeps.indexOf(space[name]) >= 0) space[name] = new WebAssembly.Suspending(space[name]);
    }
  }
  // the export a wrapper of the glue calls: Module["asm"]["name"]
  var exported = function (wrapper) {
    var found = /Module\["asm"\]\["([^"]+)"\]/.exec(String(wrapper));
    if (!found) throw new Error('no export behind ' + wrapper);
    return found[1];
  };
  WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).then(function (result) {
    var exports = Object.assign({}, result.instance.exports);
    var mainName = exported(Module['_main']);
    var main = WebAssembly.promising(exports[mainName]);
    exports[mainName] = function (argc, argv) {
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
    var decodeName = exported(Module['_vistrelBenchDecode']);
    exports[decodeName] = WebAssembly.promising(exports[decodeName]);
    receiveInstance({ exports: exports }, result.module);
  }).catch(function (error) {
    readyPromiseReject(error);
  });
  return {};
};
