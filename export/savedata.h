// File, Save: the command behind the view's menu item.
#pragma once

// Asks for a file name in the Save dialog and writes the samples there;
// tells the user, in a message box, when they could not be saved.
void FlickSaveData();
