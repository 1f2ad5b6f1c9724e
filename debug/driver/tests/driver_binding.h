// The exports of a debug driver bound by name, as a host binds them.
#pragma once
#include "dynlib.h"
#include "obrecords.h"

namespace velmora::driver::test {

struct DriverBinding {
  ObOpenFn open = nullptr;
  ObCloseFn close = nullptr;
  ObControlFn control = nullptr;
  ObWriteMemFn writeMem = nullptr;
  ObReadMemFn readMem = nullptr;
  ObSetEventFn setEvent = nullptr;
  ObClearEventFn clearEvent = nullptr;
  ObGetEventFn getEvent = nullptr;
  ObGetLastErrorFn lastError = nullptr;

  // Binds every export; false when one is missing.
  bool bind(platform::DynamicLibrary& lib) {
    open = lib.function<ObOpenFn>("ob_Open");
    close = lib.function<ObCloseFn>("ob_Close");
    control = lib.function<ObControlFn>("ob_Control");
    writeMem = lib.function<ObWriteMemFn>("ob_WriteMem");
    readMem = lib.function<ObReadMemFn>("ob_ReadMem");
    setEvent = lib.function<ObSetEventFn>("ob_SetEvent");
    clearEvent = lib.function<ObClearEventFn>("ob_ClearEvent");
    getEvent = lib.function<ObGetEventFn>("ob_GetEvent");
    lastError = lib.function<ObGetLastErrorFn>("ob_GetLastError");
    return open && close && control && writeMem && readMem && setEvent && clearEvent && getEvent && lastError;
  }
};

}  // namespace velmora::driver::test
