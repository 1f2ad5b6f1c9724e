// What the three link drivers register when their library loads: the cable
// device of the core, the link of their kind, the error texts without the
// USB category, and (for the debug pod) its target set-up on the network.
#pragma once

namespace velmora::links {

void registerEthernetDriver();
void registerPodDriver();
void registerSerialDriver();

}  // namespace velmora::links
