/*
 * Draws the panel where an operator enters a produced quantity and confirms, pauses, continues or
 * finishes the work. State comes in through setInputs, which stores it and lets applyInputs turn
 * it into visible and enabled buttons. A click on "Confirmar" goes to _handleRegistrar, which
 * validates the typed text, compares the new total with the limit held in the stored inputs, and
 * then either hands the number to the registrar callback or opens a dialog with the figures. The
 * other buttons forward to their callback when one is set. Both sections must be built before
 * applyInputs runs, because it uses the banner and button pointers they fill in.
 */
#include "features/dashboard/apontamentos/widgets/combined_control_widget.h"

#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/form_text_fields.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
const QColor kVerde(0x27, 0xAE, 0x60);
const QColor kAzulEscuro(0x2C, 0x3E, 0x50);
} // namespace

// --- ControlActionButton -------------------------------------------------------------------

ControlActionButton::ControlActionButton(const QString &label, const QString &icon,
                                         const QColor &color, QWidget *parent)
    : QAbstractButton(parent), _icon(icon), _color(color)
{
    // The label lives in QAbstractButton's own text, and paintEvent reads it back through text().
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Reachable by Tab as well as by click. paintEvent gives focus the same lighter colour as
    // hover, so keyboard users see where they are.
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(56);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A child of the button, so it is deleted with it. The size of 24 is repeated in paintEvent,
    // where the spinner is centred, and the two must change together.
    _spinner = new Spinner(24, Qt::white, this);
    _spinner->hide();
}

// Switches between the icon with its label and the spinner. It does not block clicks: applyInputs
// disables the button separately.
void ControlActionButton::setLoading(bool loading)
{
    if (_loading == loading) {
        return;
    }
    _loading = loading;
    _spinner->setVisible(loading);
    update();
}

void ControlActionButton::enterEvent(QEnterEvent *event)
{
    // paintEvent draws everything itself, so hover is kept as a flag and each change needs an
    // explicit repaint.
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ControlActionButton::leaveEvent(QEvent *event)
{
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ControlActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    // Black at alpha 31 of 255 is a grey of about 12%, and the disabled text below uses 97, about
    // 38%.
    QColor bg = enabled ? _color : QColor(0, 0, 0, 31);
    // Pressed is tested before hover, because the pointer is normally over the button while it is
    // held down and the lighter hover colour would otherwise hide the press.
    if (enabled && isDown()) {
        bg = _color.darker(115);
    } else if (enabled && (_hover || hasFocus())) {
        bg = _color.lighter(110);
    }
    const QColor fg = enabled ? QColor(Qt::white) : QColor(0, 0, 0, 97);
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge within the widget, so it is not cut off at
    // the border.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, bg);
    if (_loading) {
        // Centred at paint time because the width follows the layout. On a button 120 wide and 56
        // high the spinner goes to x 48, y 16. The return leaves out icon and label while loading.
        _spinner->move((width() - 24) / 2, (height() - 24) / 2);
        return;
    }
    const QPixmap icon = Icons::pixmap(_icon, fg, 24, devicePixelRatioF());
    const QFont font = Theme::font(13, QFont::Bold);
    const QFontMetrics fm(font);
    const int textH = fm.height();
    // Icon, a gap of 2 and one text line are centred as one block. With a text height of 17 the
    // total is 43 and top is (56 - 43) / 2 = 6, so the icon covers 6 to 30 and the text starts at
    // 32.
    const int total = 24 + 2 + textH;
    const int top = (height() - total) / 2;
    p.drawPixmap(QRect((width() - 24) / 2, top, 24, 24), icon);
    p.setFont(font);
    p.setPen(fg);
    // Shortened to the width of the rectangle drawn below, which leaves 4 pixels free on each
    // side.
    const QString elided = fm.elidedText(text(), Qt::ElideRight, width() - 8);
    p.drawText(QRect(4, top + 26, width() - 8, textH), Qt::AlignCenter, elided);
}

// --- CombinedControlWidget -----------------------------------------------------------------

CombinedControlWidget::CombinedControlWidget(Actions actions, QWidget *parent)
    : QFrame(parent), _actions(std::move(actions))
{
    setObjectName(QStringLiteral("CombinedControlWidget"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this one object, so the white background and rounded corners do not
    // spread to child widgets.
    setStyleSheet(
        QStringLiteral("#CombinedControlWidget { background: white; border-radius: 16px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 25));
    // The widget takes ownership of the effect, which is applied to the panel together with its
    // children.
    setGraphicsEffect(shadow);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);

    auto *title = new QHBoxLayout;
    title->setSpacing(10);
    title->addWidget(
        new IconLabel(QStringLiteral("precision_manufacturing"), kAzulEscuro, 24, this));
    title->addWidget(
        ui::label(QStringLiteral("Controle de Produção"), 18, QFont::Bold, kAzulEscuro, this), 1);
    layout->addLayout(title);
    layout->addWidget(_buildInputSection());
    layout->addWidget(_buildActionButtons());
    // Needed although setInputs does the same work: a first setInputs with default values equals
    // _inputs and returns early. The defaults give a hidden banner, "Continuar" shown and "Pausar"
    // hidden.
    applyInputs();
}

// Empty text gets its own message. Text that is not a number, does not fit an int or is below 1
// counts as invalid: "3000000000" makes toInt fail, while "0" parses and is caught by q < 1. "007"
// passes as 7.
std::optional<QString> CombinedControlWidget::validarQuantidade(const QString &text)
{
    if (text.isEmpty()) {
        return QStringLiteral("Digite a qtd");
    }
    bool ok = false;
    const int q = text.toInt(&ok);
    if (!ok || q < 1) {
        return QStringLiteral("Inválido");
    }
    return std::nullopt;
}

// Creates the quantity field and the scrap button, keeps both in members, and returns the section
// for the constructor to place.
QWidget *CombinedControlWidget::_buildInputSection()
{
    auto *section = new QWidget(this);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    _quantidade = new FormTextField({.label = QStringLiteral("Quantidade Produzida"),
                                     .hint = QStringLiteral("0"),
                                     .icon = QStringLiteral("inventory"),
                                     .suffix = QStringLiteral("unidades"),
                                     .fill = Colors::background,
                                     .fontPx = 24,
                                     .fontWeight = QFont::Bold,
                                     .radius = 12,
                                     .digitsOnly = true},
                                    section);
    // Enter in the field registers nothing: the badge reader types a code and Enter like a
    // keyboard, and a badge scanned here must not become a quantity. Only "Confirmar" registers.
    layout->addWidget(_quantidade);

    auto *refugo = ui::outlinedButton(QStringLiteral("Registrar Refugo/Defeito"), Colors::warning,
                                      QStringLiteral("warning"), section);
    refugo->setFixedHeight(48);
    // Hover and focus have rules of equal weight, so the later one, focus, wins when both apply.
    refugo->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: #FF9800; border: 2px solid "
                       "#FF9800; border-radius: 12px; padding: 0 16px; font-weight: 600; }"
                       "QPushButton:hover { background: rgba(255,152,0,0.08); }"
                       "QPushButton:focus { background: rgba(255,152,0,0.14); }"));
    connect(refugo, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so each optional callback is tested before use.
        if (_actions.refugo) {
            _actions.refugo();
        }
    });
    _refugo = refugo;
    layout->addWidget(refugo);
    return section;
}

// Creates the completion banner and all four buttons. Which of them show is left to applyInputs.
QWidget *CombinedControlWidget::_buildActionButtons()
{
    auto *section = new QWidget(this);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    _banner = new QFrame(section);
    _banner->setObjectName(QStringLiteral("DepartamentoCompletoBanner"));
    _banner->setAttribute(Qt::WA_StyledBackground);
    _banner->setStyleSheet(QStringLiteral("#DepartamentoCompletoBanner { background: #E8F5E9; "
                                          "border: 2px solid #81C784; border-radius: 12px; }"));
    auto *bannerRow = new QHBoxLayout(_banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(
        new IconLabel(QStringLiteral("check_circle"), QColor(0x38, 0x8E, 0x3C), 28, _banner));
    auto *bannerText = new QVBoxLayout;
    bannerText->setSpacing(2);
    bannerText->addWidget(ui::label(QStringLiteral("Departamento Completo!"), 15, QFont::Bold,
                                    QColor(0x1B, 0x5E, 0x20), _banner));
    bannerText->addWidget(ui::label(
        QStringLiteral("Todas as peças disponíveis para este departamento foram apontadas."), 12,
        QFont::Normal, QColor(0x2E, 0x7D, 0x32), _banner));
    bannerRow->addLayout(bannerText, 1);
    layout->addWidget(_banner);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    _confirmar = _buildActionButton(QStringLiteral("Confirmar"), QStringLiteral("check"), kVerde,
                                    [this] { _handleRegistrar(); });
    _pausar = _buildActionButton(QStringLiteral("Pausar"), QStringLiteral("pause"), Colors::warning,
                                 [this] {
                                     if (_actions.pausar) {
                                         _actions.pausar();
                                     }
                                 });
    _continuar = _buildActionButton(QStringLiteral("Continuar"), QStringLiteral("play_arrow"),
                                    kAzulEscuro, [this] {
                                        if (_actions.continuar) {
                                            _actions.continuar();
                                        }
                                    });
    _finalizar = _buildActionButton(QStringLiteral("Finalizar"), QStringLiteral("stop"),
                                    Colors::danger, [this] {
                                        if (_actions.finalizar) {
                                            _actions.finalizar();
                                        }
                                    });
    // Equal stretch factors share the width evenly. applyInputs hides either "Pausar" or
    // "Continuar", so three tiles fill the row and the shown one takes the other's place.
    row->addWidget(_confirmar, 1);
    row->addWidget(_pausar, 1);
    row->addWidget(_continuar, 1);
    row->addWidget(_finalizar, 1);
    layout->addLayout(row);
    return section;
}

ControlActionButton *CombinedControlWidget::_buildActionButton(const QString &label,
                                                               const QString &icon,
                                                               const QColor &color,
                                                               const std::function<void()> &onTap)
{
    // Starts as a child of the panel. Adding the filled row to the section's layout moves it under
    // the section.
    auto *b = new ControlActionButton(label, icon, color, this);
    // onTap is a reference to a temporary made for the call, so the lambda must hold its own copy
    // to be usable at click time.
    connect(b, &QAbstractButton::clicked, this, [onTap] { onTap(); });
    return b;
}

// Compares all fields and does nothing when none changed. The limit and the logged count affect no
// widget here; _handleRegistrar reads them from _inputs when the user confirms.
void CombinedControlWidget::setInputs(const Inputs &inputs)
{
    if (inputs == _inputs) {
        return;
    }
    _inputs = inputs;
    applyInputs();
}

void CombinedControlWidget::applyInputs()
{
    const bool completo = _inputs.departamentoCompleto;
    _banner->setVisible(completo);
    // Disabled while loading so a second click cannot register again in the meantime, and disabled
    // when the department has nothing left to log.
    _confirmar->setEnabled(!_inputs.isLoading && !completo);
    _confirmar->setLoading(_inputs.isLoading);
    // The two conditions are opposites, so one of the pair is visible at a time. Loading does not
    // disable either of them.
    _pausar->setVisible(_inputs.isRunning);
    _continuar->setVisible(!_inputs.isRunning);
    _pausar->setEnabled(!completo);
    _continuar->setEnabled(!completo);
    // Finishing does not depend on the inputs: it stays enabled while loading and when the
    // department is complete.
    _finalizar->setEnabled(true);
}

// Validates first, then checks the limit, then registers. Either refusal returns before the
// callback and leaves the typed text in place for correction.
void CombinedControlWidget::_handleRegistrar()
{
    const QString text = _quantidade->text();
    const auto invalid = validarQuantidade(text);
    // Also called for valid text, then with nullopt as the error.
    _quantidade->setError(invalid);
    if (invalid) {
        return;
    }
    // No ok flag is needed, since validarQuantidade has just parsed the same text as an int of at
    // least 1.
    const int quantidade = text.toInt();
    if (_inputs.qtdeMaxima) {
        const int limite = *_inputs.qtdeMaxima;
        // Widened before the addition, because two valid ints can add up to more than an int
        // holds: 2000000000 + 500000000 would overflow.
        const qint64 total = qint64(quantidade) + _inputs.qtdeJaApontada;
        // Reaching the limit exactly is allowed. With a limit of 100 and 80 logged, 20 gives 100
        // and is registered, while 21 gives 101 and is refused with 20 shown as available.
        if (total > limite) {
            _showQuantidadeExcedidaDialog(quantidade, total, limite - _inputs.qtdeJaApontada,
                                          limite, _inputs.qtdeJaApontada);
            return;
        }
    }
    if (_actions.registrar) {
        _actions.registrar(quantidade);
    }
    _quantidade->edit()->clear();
    // Without focus, later keystrokes, including those of the badge reader, no longer go to this
    // field.
    _quantidade->edit()->clearFocus();
}

void CombinedControlWidget::_showQuantidadeExcedidaDialog(int quantidade, qint64 total,
                                                          int disponivel, int limite,
                                                          int jaApontado)
{
    // The title is left empty because the content below builds its own title row with a warning
    // icon. The dialog only explains the refusal and registers nothing.
    auto *d = OverlayDialog::open(this, {.title = {}, .maxWidth = 480, .minWidth = 480});
    // Has no parent until it is added to the dialog body at the end.
    QWidget *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(new IconLabel(QStringLiteral("warning"), Colors::warning, 28, content));
    auto *title =
        ui::label(QStringLiteral("Quantidade Excedida"), 20, QFont::DemiBold, kAzulEscuro, content);
    title->setObjectName(QStringLiteral("QuantidadeExcedidaTitle"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto *paragraph = new QLabel(content);
    paragraph->setObjectName(QStringLiteral("QuantidadeExcedidaTexto"));
    paragraph->setWordWrap(true);
    // Rich text is required for the span that colours the limit.
    paragraph->setTextFormat(Qt::RichText);
    paragraph->setFont(Theme::font(14));
    paragraph->setStyleSheet(QStringLiteral("color: rgba(0,0,0,0.87);"));
    paragraph->setText(
        QStringLiteral("Este departamento pode processar no máximo "
                       "<span style=\"color:#FF9800; font-weight:700;\">%1 unidades</span>"
                       " (quantidade produzida no departamento anterior).")
            .arg(limite));
    layout->addWidget(paragraph);

    auto *resumo = new QFrame(content);
    resumo->setObjectName(QStringLiteral("ResumoBox"));
    resumo->setAttribute(Qt::WA_StyledBackground);
    resumo->setStyleSheet(QStringLiteral(
        "#ResumoBox { background: #FFF3E0; border: 1px solid #FFCC80; border-radius: 8px; }"));
    auto *resumoLayout = new QVBoxLayout(resumo);
    resumoLayout->setContentsMargins(12, 12, 12, 12);
    resumoLayout->setSpacing(6);
    auto *resumoTitle = new QHBoxLayout;
    resumoTitle->setSpacing(8);
    resumoTitle->addWidget(new IconLabel(QStringLiteral("info"), Colors::warning, 20, resumo));
    resumoTitle->addWidget(
        ui::label(QStringLiteral("Resumo:"), 14, QFont::Bold, QColor(0, 0, 0, 222), resumo), 1);
    resumoLayout->addLayout(resumoTitle);
    // Gives the plain rows one font and colour and makes each a child of the summary box.
    const auto line = [resumo](const QString &text) {
        return ui::label(text, 13, QFont::Normal, QColor(0, 0, 0, 222), resumo);
    };
    // With a limit of 100, 80 already logged and 25 typed, the rows read 80, 100, 20, 25 and a
    // total of 105.
    resumoLayout->addWidget(
        line(QStringLiteral("• Já apontado neste depto: %1 un.").arg(jaApontado)));
    resumoLayout->addWidget(
        line(QStringLiteral("• Limite máximo deste depto: %1 un.").arg(limite)));
    resumoLayout->addWidget(line(QStringLiteral("• Ainda disponível: %1 un.").arg(disponivel)));
    resumoLayout->addWidget(ui::divider(resumo, QColor(0xFF, 0xCC, 0x80)));
    resumoLayout->addWidget(
        line(QStringLiteral("• Você está tentando apontar: %1 un.").arg(quantidade)));
    // total is the 64-bit sum from _handleRegistrar, so it reads correctly even beyond the int
    // range.
    resumoLayout->addWidget(ui::label(QStringLiteral("• Total ficaria: %1 un. ❌").arg(total), 13,
                                      QFont::Bold, Colors::danger, resumo));
    layout->addWidget(resumo);

    auto *dica = new QFrame(content);
    dica->setObjectName(QStringLiteral("DicaBox"));
    dica->setAttribute(Qt::WA_StyledBackground);
    dica->setStyleSheet(QStringLiteral(
        "#DicaBox { background: #E3F2FD; border: 1px solid #90CAF9; border-radius: 6px; }"));
    auto *dicaRow = new QHBoxLayout(dica);
    dicaRow->setContentsMargins(10, 8, 10, 8);
    dicaRow->setSpacing(8);
    dicaRow->addWidget(
        new IconLabel(QStringLiteral("lightbulb"), QColor(0x21, 0x96, 0xF3), 18, dica));
    dicaRow->addWidget(
        ui::label(QStringLiteral("Você pode apontar no máximo %1 unidades agora.").arg(disponivel),
                  12, QFont::Normal, QColor(0x0D, 0x47, 0xA1), dica),
        1);
    layout->addWidget(dica);

    d->body()->addWidget(content);
    // The action carries an empty QVariant, as nothing here uses a result from the dialog.
    d->addAction(QStringLiteral("Entendi"), QVariant(), true);
}
