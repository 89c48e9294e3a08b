#pragma once

// Pieces of the messages the document window's checks compose.

#include "client/app/LoginState.h"
#include "client/windows/base/TranslateText.h"
#include "core/metadata/ModuleFieldClass.h"

#include <QString>

namespace tessaro::ordertexts {

// The line break of the user's messages.
inline QString br()
{
    const QString &b = loginState().LineBreak;
    return b.isEmpty() ? QStringLiteral("\r\n") : b;
}

inline QString bracket(const QString &text)
{
    return QStringLiteral("【") + text + QStringLiteral("】");
}

// A field's caption in the user's language, `fallback` when the field has none.
inline QString captionOf(const TModuleFieldClass *f, const QString &fallback)
{
    return TranslateText(f && !f->FieldCaption.isEmpty() ? f->FieldCaption : fallback);
}

}
