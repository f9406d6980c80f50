#include "win/logthread.h"

namespace win {

LogThread& ThisThreadsLog() {
    thread_local LogThread state;
    return state;
}

}  // namespace win
