/*
 * Turns an OP status code into its text and colours, and builds the accessible name of an OP. The
 * functions keep no state and compare the code exactly, so a lowercase "a" counts as unknown and
 * takes the fallback at the end.
 */
#include "features/dashboard/apontamentos/widgets/op_status.h"

#include "domain/models/production_records.h"

namespace OpStatus {

QString texto(const QString &code)
{
    if (code == QLatin1String("A")) {
        return QStringLiteral("Aberta");
    }
    if (code == QLatin1String("P")) {
        return QStringLiteral("Produzindo");
    }
    if (code == QLatin1String("F")) {
        return QStringLiteral("Finalizada");
    }
    return code;
}

QColor cor(const QString &code)
{
    if (code == QLatin1String("A")) {
        return QColor(0x29, 0x80, 0xB9);
    }
    if (code == QLatin1String("P")) {
        return QColor(0xF3, 0x9C, 0x12);
    }
    if (code == QLatin1String("F")) {
        return QColor(0x27, 0xAE, 0x60);
    }
    return QColor(0x62, 0x75, 0x7E);
}

QColor corAvatar(const QString &code)
{
    if (code == QLatin1String("A")) {
        return QColor(0x21, 0x96, 0xF3);
    }
    if (code == QLatin1String("P")) {
        return QColor(0xFF, 0x98, 0x00);
    }
    if (code == QLatin1String("F")) {
        return QColor(0x4C, 0xAF, 0x50);
    }
    return QColor(0x9E, 0x9E, 0x9E);
}

// Shares the avatar palette, so a colour changed in corAvatar changes the circles too.
QColor corCirculo(const QString &code) { return corAvatar(code); }

QString nomeAcessivel(const OrdemProducao &op)
{
    QString nome = QStringLiteral("OP ") + QString::number(op.codOp);
    // An absent and an empty description both leave the bare number, so the name never ends in a
    // dangling dash.
    if (op.descricao && !op.descricao->isEmpty()) {
        nome += QStringLiteral(" – ") + *op.descricao;
    }
    return nome;
}

} // namespace OpStatus
