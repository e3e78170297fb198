#include "shell/KVFormView.h"

#include "framework/WindowMessage.h"

CKVFormView::CKVFormView(unsigned formId, QWidget* parent)
    : QWidget(parent)
    , m_formId(formId)
    , m_messages(new CMessageMap(this))
{
}
