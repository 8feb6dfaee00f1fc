/*
 * Warns when the hours since an OP's last inspection approach or reach the configured interval.
 * Two watches, one on the configuration and one on the OP's hours, both lead to rebuild, which
 * reads the two values, has avaliar grade them and stores the result in _avaliacao. The banner is
 * then discarded and, if the level calls for one, built again from that result. The static
 * functions turn a grading into title, message and bar fraction without touching any widget.
 */
#include "features/dashboard/apontamentos/widgets/inspection_alert_banner.h"

#include "core/providers/apontamento_providers.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/apontamentos/widgets/card_frame.h"
#include "features/dashboard/apontamentos/widgets/region_content.h"
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {
struct Paleta {
    QColor fundo;
    QColor destaque; // icon, bar and border
    QColor texto;
    QString icone;
};

// Every level other than Vencido gets the orange set; Nenhum does not come here, because rebuild
// creates no banner for it.
Paleta paleta(InspectionAlertBanner::Nivel nivel)
{
    if (nivel == InspectionAlertBanner::Nivel::Vencido) {
        return {QColor(0xFF, 0xEB, 0xEE), QColor(0xD3, 0x2F, 0x2F), QColor(0xB7, 0x1C, 0x1C),
                QStringLiteral("warning")};
    }
    return {QColor(0xFF, 0xF3, 0xE0), QColor(0xF5, 0x7C, 0x00), QColor(0xE6, 0x51, 0x00),
            QStringLiteral("info")};
}
} // namespace

InspectionAlertBanner::InspectionAlertBanner(StateContainer &container, int codOp,
                                             std::function<void()> onRealizarInspecao,
                                             QWidget *parent)
    : QWidget(parent), _container(container), _codOp(codOp), _action(std::move(onRealizarInspecao))
{
    setObjectName(QStringLiteral("InspectionAlertBanner"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16); // the banner is followed by 16 pixels of space
    auto &apontamento = _container.get<ApontamentoProviders>();
    // The grading needs both values, and either may arrive or change first, so each watch triggers
    // the same rebuild.
    _configWatch = apontamento.configInspecaoProvider().watch(this, [this] { rebuild(); });
    _horasWatch = apontamento.horasDesdeInspecaoProvider(codOp).watch(this, [this] { rebuild(); });
    rebuild();
}

void InspectionAlertBanner::setCodOp(int codOp)
{
    if (codOp == _codOp) {
        return;
    }
    _codOp = codOp;
    // Only the hours depend on the OP, so the configuration watch stays as it is. _codOp is
    // updated first because rebuild looks up the hours by it.
    _horasWatch = _container.get<ApontamentoProviders>().horasDesdeInspecaoProvider(codOp).watch(
        this, [this] { rebuild(); });
    rebuild();
}

void InspectionAlertBanner::setOnRealizarInspecao(std::function<void()> action)
{
    // No rebuild is needed: the button's handler reads _action at the moment of the click.
    _action = std::move(action);
}

// Grades the hours against the interval. With an interval of 4, 3 hours are 75 percent and raise
// no level, 3.5 hours are 87.5 percent and give Proximo, and 4 hours give Vencido. Without an
// interval the default Avaliacao is returned.
InspectionAlertBanner::Avaliacao InspectionAlertBanner::avaliar(std::optional<double> intervalo,
                                                                double horas)
{
    Avaliacao a;
    if (!intervalo) {
        return a;
    }
    a.horas = horas;
    a.intervalo = *intervalo;
    a.percentual = horas / *intervalo * 100.0;
    // Compares the hours directly and not the percentage, so an interval of 0, where the division
    // gives no usable number, still yields Vencido for zero or more hours.
    if (horas >= *intervalo) {
        a.nivel = Nivel::Vencido;
    } else if (a.percentual >= 80.0) {
        a.nivel = Nivel::Proximo;
    }
    return a;
}

QString InspectionAlertBanner::titulo(const Avaliacao &a)
{
    switch (a.nivel) {
    case Nivel::Vencido:
        return QStringLiteral("INSPEÇÃO NECESSÁRIA!");
    case Nivel::Proximo:
        return QStringLiteral("Inspeção Próxima");
    case Nivel::Nenhum:
        break;
    }
    return {};
}

QString InspectionAlertBanner::mensagem(const Avaliacao &a)
{
    switch (a.nivel) {
    case Nivel::Vencido:
        return QStringLiteral("Já passaram ") + QString::number(a.horas, 'f', 1) +
               QStringLiteral("h desde a última inspeção. Limite: ") +
               QString::number(std::llround(a.intervalo)) + QLatin1Char('h');
    case Nivel::Proximo:
        return QStringLiteral("Próximo do intervalo de inspeção (") +
               QString::number(std::llround(a.percentual)) + QStringLiteral("%)");
    case Nivel::Nenhum:
        break;
    }
    return {};
}

double InspectionAlertBanner::fracao(const Avaliacao &a)
{
    // Keeps a zero or negative interval out of the division below.
    if (a.intervalo <= 0) {
        return 1.0; // overdue from the start
    }
    return std::clamp(a.horas / a.intervalo, 0.0, 1.0);
}

QString InspectionAlertBanner::titleText() const
{
    // There is no title label while no banner exists, so the answer is then an empty string;
    // messageText works the same way.
    return _titulo ? _titulo->text() : QString();
}

QString InspectionAlertBanner::messageText() const
{
    return _mensagem ? _mensagem->text() : QString();
}

void InspectionAlertBanner::rebuild()
{
    auto &apontamento = _container.get<ApontamentoProviders>();
    const auto &config = apontamento.configInspecaoProvider().peek();
    const auto &horas = apontamento.horasDesdeInspecaoProvider(_codOp).peek();
    Avaliacao a;
    // Both values must be present and the configuration must hold an interval. While either is
    // loading or has failed, the default Avaliacao stands, even if a banner was showing before.
    if (config.hasData() && horas.hasData() && config.value() && config.value()->cotasIntervalo) {
        a = avaliar(static_cast<double>(*config.value()->cotasIntervalo), horas.value());
    }
    _avaliacao = a;
    // These pointers all lead into the old banner, so they are cleared along with it. titleText
    // and messageText rely on null meaning that there is no banner, and _bar stays null when the
    // next banner has no bar.
    if (_banner) {
        discardLater(_banner);
        _banner = nullptr;
        _titulo = nullptr;
        _mensagem = nullptr;
        _bar = nullptr;
        _botao = nullptr;
    }
    if (a.nivel != Nivel::Nenhum) {
        _banner = _buildBanner();
        layout()->addWidget(_banner);
    }
    // Hides the whole widget and not just the banner, so that its 16 pixel bottom margin leaves no
    // gap in the surrounding layout.
    setVisible(a.nivel != Nivel::Nenhum);
}

// Works from _avaliacao, which rebuild must have stored beforehand, and fills the label, bar and
// button pointers as it goes.
QWidget *InspectionAlertBanner::_buildBanner()
{
    const Paleta p = paleta(_avaliacao.nivel);
    auto *banner = new CardFrame(CardFrame::Style{.background = p.fundo,
                                                  .border = withAlpha(p.destaque, 0.3),
                                                  .radius = 12,
                                                  .borderWidth = 2},
                                 this);
    banner->setObjectName(QStringLiteral("inspectionBanner"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(14);
    row->addWidget(new IconLabel(p.icone, p.destaque, 32, banner), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    _titulo = ui::label(titulo(_avaliacao), 14, QFont::Bold, p.texto, banner);
    _titulo->setObjectName(QStringLiteral("bannerTitulo"));
    column->addWidget(_titulo);
    _mensagem = textLabel(mensagem(_avaliacao), 12, QFont::Normal, withAlpha(p.texto, 0.8), banner);
    _mensagem->setObjectName(QStringLiteral("bannerMensagem"));
    column->addWidget(_mensagem);
    // At this level the hours are at or past the interval, so fracao gives 1 and the bar is drawn
    // full.
    if (_avaliacao.nivel == Nivel::Vencido) {
        _bar = new ColorProgressBar(6, banner);
        _bar->setObjectName(QStringLiteral("bannerBarra"));
        _bar->setTrackColor(QColor(255, 255, 255, 128));
        _bar->setValue(fracao(_avaliacao), p.destaque);
        column->addSpacing(4);
        column->addWidget(_bar);
    }
    row->addLayout(column, 1);

    _botao = ui::iconButton(QStringLiteral("arrow_forward"), p.destaque,
                            QStringLiteral("Realizar inspeção"), 40, banner);
    _botao->setObjectName(QStringLiteral("bannerAcao"));
    connect(_botao, &QPushButton::clicked, this, [this] {
        // The action may be empty; the button is shown all the same and a click then does nothing.
        if (_action) {
            _action();
        }
    });
    row->addWidget(_botao, 0, Qt::AlignVCenter);
    return banner;
}
