// The programming library's start-up: the IDE's start-up and the tests call
// registerProgrammingParts() once, before the first OTP or flash operation.
// It hands the core configuration the maker of the OTP operations and target
// communication the maker of the flash programmer it uses for external
// flash during downloads. Calling it again changes nothing.
#pragma once

void registerProgrammingParts();
