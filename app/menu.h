// The main menu: sets mode, or quitProgram on ESC or the last item.
#pragma once

void ShowMenu();
