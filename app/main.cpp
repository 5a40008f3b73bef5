#include "app/app.h"

// The one application object; AfxWinMain runs its InitInstance.
CquillPath1_v1App theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
