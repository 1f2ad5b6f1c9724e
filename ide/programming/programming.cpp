// Hands the makers of the programming library's objects to the libraries
// below it, which cannot name them.
#include "programming.h"

#include "xflashdata.h"
#include "xflashloader.h"
#include "xotpops.h"

void registerProgrammingParts() {
    XOtpRegistry::setOpsCreator({[]() -> XOtpOps* { return new XOtpOps; }, [](XOtpOps* ops) { delete ops; }});
    // Target communication's loaders work inside a download, which shows
    // its own progress.
    velmora::target::setFlashLoaderFactory([]() -> std::unique_ptr<velmora::target::XIFlashLoader> {
        auto loader = std::make_unique<XFlashLoader>();
        loader->quiet = true;
        return loader;
    });
}
