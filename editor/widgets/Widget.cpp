#include "editor/widgets/Widget.h"

#include "editor/widgets/WidgetFactory.h"

Widget::Widget() { setRepaintsOnMouseActivity (false); }

Widget::~Widget()
{
    if (owningFactory != nullptr)
        owningFactory->forget (*this);

    // Children are deleted while this is still a whole Widget, so that they may look at their
    // parent from their own destructors.
    deleteAllChildren();
}

void Widget::init() {}
