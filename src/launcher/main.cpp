// The launcher. A start that the running instance takes over ends here, before any Qt library is
// loaded; every other start loads the full program and runs it.

#include "instance/earlyhandover.h"
#include "launcher/programmodule.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The module's file as the loader finds it for the launcher: in the first directory of the
// launcher's own search path (LD_LIBRARY_PATH, its run path with $ORIGIN made its directory, the
// system's) that holds it; the bare name where none does, for dlopen to say so. Asked of the
// loader rather than left to dlopen, which searches the path of the object that calls it: under a
// sanitizer that is the sanitizer's runtime, whose dlopen stands in for the launcher's.
std::string programModulePath()
{
    void *self = ::dlopen(nullptr, RTLD_LAZY);
    Dl_serinfo size = {};
    if (!self || ::dlinfo(self, RTLD_DI_SERINFOSIZE, &size) != 0)
        return pembletModuleFileName;
    std::vector<std::max_align_t> storage(size.dls_size / sizeof(std::max_align_t) + 1);
    auto *paths = reinterpret_cast<Dl_serinfo *>(storage.data());
    *paths = size;
    if (::dlinfo(self, RTLD_DI_SERINFO, paths) != 0)
        return pembletModuleFileName;
    const Dl_serpath *directories = paths->dls_serpath;
    for (unsigned int i = 0; i < paths->dls_cnt; ++i) {
        std::string path = std::string(directories[i].dls_name) + "/" + pembletModuleFileName;
        if (::access(path.c_str(), F_OK) == 0)
            return path;
    }
    return pembletModuleFileName;
}

} // namespace

int main(int argc, char *argv[])
{
    const EarlyHandOver early = tryEarlyHandOver(argc, argv);
    if (early == EarlyHandOver::Answered)
        return 0;

    // Found through the executable's run path: beside it in the build tree, in its private
    // library directory once installed. Global, as if linked: Qt's plugins expect its libraries so.
    void *module = ::dlopen(programModulePath().c_str(), RTLD_NOW | RTLD_GLOBAL);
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
