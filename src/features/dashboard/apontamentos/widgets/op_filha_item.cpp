/*
 * Builds a tappable row for one production order and calls the given action when it is clicked.
 * The constructor lays out an arrow, a status circle, a title with a status line below it and a
 * second arrow, taking texts and colours from _op and OpStatus. The status line exists twice, as
 * coloured HTML for the screen and as plain text from linhaStatus for assistive tools, so a change
 * in wording belongs in both.
 */
#include "features/dashboard/apontamentos/widgets/op_filha_item.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/op_status.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OpFilhaItem::OpFilhaItem(OrdemProducao op, std::function<void()> onTap, QWidget *parent)
    : TapFrame(parent), _op(std::move(op)), _onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("OpFilhaItem"));
    // The focus rule comes last and has the same weight as the hover rule, so a row both focused
    // and hovered shows the stronger focus tint.
    setStyleSheet(QStringLiteral("#OpFilhaItem { background: transparent; border: none; }"
                                 "#OpFilhaItem:hover { background: rgba(44,62,80,0.04); }"
                                 "#OpFilhaItem:focus { background: rgba(44,62,80,0.08); }"));
    // Indented by 24; the row has a 3-pixel grey line on the left and a light line below.
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 0, 0, 0);
    auto *linhaFrame = new QFrame(this);
    linhaFrame->setObjectName(QStringLiteral("OpFilhaLinha"));
    linhaFrame->setAttribute(Qt::WA_StyledBackground);
    linhaFrame->setStyleSheet(
        QStringLiteral("#OpFilhaLinha { background: transparent; border: none; "
                       "border-left: 3px solid #BDBDBD; "
                       "border-bottom: 1px solid #EEEEEE; }"));
    outer->addWidget(linhaFrame);
    auto *row = new QHBoxLayout(linhaFrame);
    row->setContentsMargins(8, 8, 12, 8);
    row->setSpacing(10);

    row->addWidget(new IconLabel(QStringLiteral("subdirectory_arrow_right"),
                                 QColor(0x75, 0x75, 0x75), 20, this));

    // _op is read here and below, since the parameter op was moved from in the initialiser list.
    auto *circulo = new QLabel(_op.status, this);
    circulo->setObjectName(QStringLiteral("CirculoStatus"));
    circulo->setFixedSize(32, 32);
    circulo->setAlignment(Qt::AlignCenter);
    circulo->setFont(Theme::font(12, QFont::Bold));
    // A radius of 16 is half the fixed size of 32, which gives a full circle.
    circulo->setStyleSheet(QStringLiteral("#CirculoStatus { color: white; background: %1; "
                                          "border-radius: 16px; border: none; }")
                               .arg(Theme::css(OpStatus::corCirculo(_op.status))));
    row->addWidget(circulo);

    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    // An empty description counts like an absent one: order 42 then reads "OP #42".
    const QString titulo = _op.descricao && !_op.descricao->isEmpty()
                               ? *_op.descricao
                               : QStringLiteral("OP #") + QString::number(_op.codOp);
    setAccessibleName(OpStatus::nomeAcessivel(_op));
    auto *tituloLabel = ui::label(titulo, 15, QFont::DemiBold, Colors::primary, this);
    tituloLabel->setObjectName(QStringLiteral("TituloOpFilha"));
    textos->addWidget(tituloLabel);
    auto *linha = new QLabel(this);
    linha->setObjectName(QStringLiteral("StatusOpFilha"));
    linha->setFont(Theme::font(13));
    linha->setTextFormat(Qt::RichText);
    // The label renders HTML, so the status text is escaped; a "<" in it would otherwise be read
    // as a tag.
    QString html = QStringLiteral("<span style=\"color:#616161\">Status: %1</span>")
                       .arg(OpStatus::texto(_op.status).toHtmlEscaped());
    // Tests whether a quantity is present, not its value: 0 is still shown, and without one the
    // bullet is left out as well.
    if (_op.qtdeProduzir) {
        html += QStringLiteral("<span style=\"color:#9E9E9E\"> • </span>"
                               "<span style=\"color:#616161\">Qtd: %1</span>")
                    .arg(*_op.qtdeProduzir);
    }
    linha->setText(html);
    // Replaces the markup with plain words for screen readers.
    linha->setAccessibleName(linhaStatus());
    linha->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    textos->addWidget(linha);
    row->addLayout(textos, 1);

    row->addWidget(
        new IconLabel(QStringLiteral("arrow_forward_ios"), QColor(0xBD, 0xBD, 0xBD), 14, this));

    connect(this, &TapFrame::clicked, this, [this] {
        // The action may be empty, and calling an empty std::function throws.
        if (_onTap) {
            _onTap();
        }
    });
}

// Same rule for the quantity as in the HTML: with 12 the text ends in " • Qtd: 12", without one it
// stops after the status.
QString OpFilhaItem::linhaStatus() const
{
    QString s = QStringLiteral("Status: ") + OpStatus::texto(_op.status);
    if (_op.qtdeProduzir) {
        s += QStringLiteral(" • Qtd: ") + QString::number(*_op.qtdeProduzir);
    }
    return s;
}
