// The splash window of the start-up as a borderless wx frame showing the
// picture; installed as the splash presenter's view maker.
#pragma once

void installSplashView();
