#pragma once

// Gives the main window its three steps: the data step (also published as the one workspace of
// the run), the message step and the queue step, and connects them to each other.
void InstallMainWindowSteps();
