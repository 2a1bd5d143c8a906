#pragma once

// The number of processors this process may run on.
int processorCount();
