#pragma once

#include <QWidget>

class QBoxLayout;
class QVBoxLayout;

// The history, inspections and child OPs under the logging screen: history and inspection list
// side by side when the panel is at least 800 pixels wide, one above the other when narrower.
class InfoHistoryPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLarguraLadoALado = 800;

    explicit InfoHistoryPanel(QWidget *parent = nullptr);
    void setHistorico(QWidget *historico);
    void setInspecoes(QWidget *inspecoes);
    [[nodiscard]] QVBoxLayout *filhasLayout() const { return _filhas; }
    [[nodiscard]] bool ladoALado() const { return _ladoALado; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);

    QBoxLayout *_row;
    QWidget *_historico = nullptr;
    QWidget *_inspecoes = nullptr;
    QVBoxLayout *_filhas;
    bool _ladoALado = false;
};
