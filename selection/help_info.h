// Help pages, the delay prompt and the picture-information line.
#pragma once

void showHelpPages();
void promptDelay();
void showPictureInfo();
