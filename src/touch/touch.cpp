#include "touch/touch.h"

#include "touch/touchsettings.h"

namespace vm {

void registerTouch()
{
    touch::registerTouchSettings();
}

} // namespace vm
