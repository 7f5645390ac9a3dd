// The icons and other resources live in the GUI library; a static library's
// resources must be registered once by whoever links it (program, tests, tools),
// after the QApplication is made.
#pragma once

// Registers the resources and installs Qt's own Chinese translations, so that
// the standard buttons and file dialogs of a Chinese window speak Chinese.
void initGuiResources();
