// The OTP Programming window.
#pragma once

class OtpSession;
class wxWindow;

// Shows the window over an opened session until Close stores the settings.
void runOtpWindow(wxWindow* parent, OtpSession& session);
