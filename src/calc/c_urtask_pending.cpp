#include "c_urtask.h"

// Steps of the task that are not available yet. Each one says so in the task
// log and makes the request fail; its own file replaces the line here.

