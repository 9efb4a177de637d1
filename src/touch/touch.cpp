#include "touch/touch.h"

#include "touch/goodsextension.h"
#include "touch/touchsettings.h"

namespace vm {

void registerTouch()
{
    touch::registerTouchSettings();
    // Every goods touch applies the promotions and writes the customer display.
    touch::setGoodsTouchExtension(std::make_shared<touch::PromotionsAndDisplay>());
}

} // namespace vm
