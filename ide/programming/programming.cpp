// Hands the makers of the programming library's objects to the libraries
// below it, which cannot name them.
#include "programming.h"

#include "xflashdata.h"
#include "xotpops.h"

void registerProgrammingParts() {
    XOtpRegistry::setOpsCreator({[]() -> XOtpOps* { return new XOtpOps; }, [](XOtpOps* ops) { delete ops; }});
}
