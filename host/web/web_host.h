// The web host: the program in a browser page. The BIOS clock runs on the
// page's clock, the page's key events become keys and shift flags, the screen
// is drawn into the page's canvas, and the program's polls hand the browser
// its turn, so the one thread of the page drives the program and the page
// alike (the browser suspends the program's stack while it sleeps in a poll,
// or, where a browser cannot, Asyncify unwinds and rewinds it).
#pragma once

// Fills hostHooks, starts the clock and the frames. The page's part
// (page.js) is reached through the module.
void startWebHost();

// The benchmark's decodes without the host's polls (true), or with them.
void quietWebPolls(bool quiet);
