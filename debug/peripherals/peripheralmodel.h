// The interface of a peripheral-model library as the simulator and its
// hosts call it.
//
// A model is a library bin/<model>.so exporting eight functions named after
// the model: <model>_open, _close, _reset, _clk, _read, _write, _getsfr and
// _api. The simulator loads it by name, opens numbered instances, maps each
// instance's port range into its port map, clocks every open instance once
// per simulated clock and routes the ports' reads and writes to it. _api is
// never called by the simulator: Tperipheral_open hands it to the host that
// opened the instance, for requests of that model's own (the UART's host
// input, say).
//
// All model functions run on the thread that runs the simulation, except
// _api, which runs on the host's thread.
#pragma once
#include <cstdint>

extern "C" {
// open(instance, callback, ports, requests, cpu): creates the instance's
// state and writes the first and last port of its register block into
// ports[0] and ports[1] (first above last: the instance is refused and maps
// nothing). requests points to the simulator's six interrupt request bytes
// (sources 0-47, bit n of byte n / 8). callback is the host's, passed
// through. The result is not used.
typedef uint32_t (*PeripheralOpenFn)(uint32_t instance, void* callback, uint32_t* ports, uint8_t* requests,
                                     uint32_t cpuIndex);
typedef uint32_t (*PeripheralInstanceFn)(uint32_t instance);  // _close, _reset
typedef uint32_t (*PeripheralClockFn)(uint32_t cycles, uint32_t instance);
typedef uint32_t (*PeripheralReadFn)(uint32_t port);  // _read, _getsfr: the low 8 bits count
typedef uint32_t (*PeripheralWriteFn)(uint32_t port, uint32_t value);
// _api(instance, operation, argument): the argument is a value or the
// address of a text, as the operation says.
typedef uint32_t (*PeripheralApiFn)(uint32_t instance, uint32_t operation, intptr_t argument);

// The UART's transmit callback: (channel, kind 0, the byte) for every byte
// the program writes to a transmit register.
typedef void (*UartTransmitFn)(uint32_t channel, uint32_t kind, uint32_t byte);
}

namespace velmora::peripherals {

// Host operations of the UART model (Tuart_api).
enum UartApiOperation : uint32_t {
  UART_API_RECEIVE_BYTE = 0,  // argument: the byte
  UART_API_OPEN_INPUT = 1,    // argument: the file name
  UART_API_OPEN_OUTPUT = 2,   // argument: the file name
  UART_API_CLOSE_INPUT = 3,
  UART_API_CLOSE_OUTPUT = 4,
};

}  // namespace velmora::peripherals
