#include "rdm/methods/methods.h"

namespace sup::rdm {

void registerAllMethods(MethodRegistry &r)
{
    // General and supply parameters
    registerParameterMethods(r);
    // The control screen: order list and items
    registerGetPedColeta(r);
    registerGetItemPedCol(r);
    // The supplier equalization
    registerEqualizationMethods(r);
}

} // namespace sup::rdm
