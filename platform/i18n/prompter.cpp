/*
 * Keeps the one installed prompter in a function-local static, which setPrompter swaps and
 * prompter() reads; the short message() form packs its arguments into a MessageRequest.
 */
#include "platform/i18n/prompter.h"

#include "platform/i18n/widgetprompter.h"

namespace qvi18n {

namespace {

Prompter*& current()
{
    static Prompter* installed = nullptr;
    return installed;
}

}  // namespace

Prompter::~Prompter() = default;

MessageButton Prompter::message(const QString& caption, const QString& text, MessageKind kind,
                                MessageButtons buttons, MessageButton defaultButton)
{
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.kind = kind;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return message(request);
}

Prompter& prompter()
{
    // A null pointer, at start or after setPrompter(nullptr), falls through to the widget
    // prompter, which is built on first use.
    if (Prompter* p = current())
        return *p;
    static WidgetPrompter widgets;
    return widgets;
}

Prompter* setPrompter(Prompter* prompter)
{
    Prompter* previous = current();
    current() = prompter;
    return previous;
}

}  // namespace qvi18n
