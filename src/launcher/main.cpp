// The launcher. A start that the running instance takes over ends here, before any Qt library is
// loaded; every other start loads the full program and runs it.

#include "instance/earlyhandover.h"
#include "launcher/programmodule.h"

#include <cstdio>

#include <dlfcn.h>

int main(int argc, char *argv[])
{
    const EarlyHandOver early = tryEarlyHandOver(argc, argv);
    if (early == EarlyHandOver::Answered)
        return 0;

    // Found through the executable's run path: beside it in the build tree, in its private
    // library directory once installed. Global, as if linked: Qt's plugins expect its libraries so.
    void *module = ::dlopen(pembletModuleFileName, RTLD_NOW | RTLD_GLOBAL);
    auto *run
        = module ? reinterpret_cast<PembletRun *>(::dlsym(module, pembletRunSymbolName)) : nullptr;
    if (!run) {
        const char *reason = ::dlerror();
        std::fprintf(stderr, "pemblet: cannot load the program: %s%s\n",
            reason ? reason : pembletModuleFileName, reason ? "" : " has no entry point");
        return 1;
    }
    return run(argc, argv, early == EarlyHandOver::Unanswered ? pembletRunAnswerAwaited : 0);
}
