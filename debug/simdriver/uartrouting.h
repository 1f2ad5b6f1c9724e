// The simulated UARTs' way to the host and back.
//
// A byte the program transmits reaches the host's sink for its channel
// through uartOutput, the transmit callback the UART model is opened with;
// the simulator calls it on the run thread. Bytes the host sends through the
// send function of a channel, or offers with offerUartInput, go into the
// model's host input through its host-operation function (Tuart_api).
//
// The host attaches and detaches sinks on its own threads while the run
// thread calls them, so each sink is called under its channel's lock and a
// detach returns only when no call of that sink is running (a sink may
// detach itself from inside a call). The host-operation function is called
// and changed under a lock of its own, and is withdrawn before the
// simulator unloads the model.
#pragma once
#include <cstdint>
#include <string>

#include "obrecords.h"
#include "peripheralmodel.h"

namespace velmora::simdriver {

// The transmit callback given to the UART model.
void uartOutput(uint32_t channel, uint32_t kind, uint32_t byte);
// The send functions of channels 0 and 1: what the model's input queue has
// no room for is dropped.
void uartSend0(const char* text, int length);
void uartSend1(const char* text, int length);
// Offers bytes to the input queue of channel 0 or 1, in order, as far as it
// has room: the count it took (0 while it is full), or -1 while no model
// takes input (none opened, or withdrawn). A host that offers the rest
// again once the program has read loses nothing.
int offerUartInput(uint32_t channel, const char* text, int length);
// 0 for "UART0", 1 for "UART1", without regard to case; -1 for any other.
int uartChannelOf(const std::string& name);

// Sets (or, with null, withdraws) the model's host-operation function.
void setUartHostFunction(PeripheralApiFn api);

// "UART0" or "UART1", without regard to case: sets the channel's sink and
// writes its send function to send. False for any other name.
bool attachUart(const std::string& name, ObUartSinkFn sink, ObUartSinkFn* send);
// "UART0", "UART1" or "ALLDEVICES" (both): clears the sink(s), and the host
// operation function when neither sink remains. Any other name throws
// TargetException 1.
void detachUart(const std::string& name);

}  // namespace velmora::simdriver
