// A file of the list file's folder that includes the window: the layer check must refuse it.
#include "listfile/ListFile.h"
#include "app/MainDlg.h"
