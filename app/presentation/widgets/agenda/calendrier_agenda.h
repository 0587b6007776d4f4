#pragma once

#include <functional>

#include <QDate>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;

// The agendas' calendar: one week or one month of days from Sunday, under a header that moves to the
// previous or next period ("precedent", "suivant", stopping at the first and last reachable days) and
// switches the format ("boutonFormat", its labels given by the caller). The selected day is a filled
// dark-blue circle, today the same at 30 %; each day shows up to four yellow dots, one per event the
// loader counts. A tap on a day gives it to the callback.
class CalendrierAgenda final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendrierAgenda)

public:
    enum class Format { Semaine, Mois };
    struct Options {
        QString libelleSemaine;
        QString libelleMois;
        QDate premier;
        QDate dernier;
        QDate aujourdhui;
        std::function<void(const QDate&)> surJour;
        std::function<bool(const QDate&)> estSelectionne;
        std::function<int(const QDate&)> evenements;
        // A disabled day is drawn faded and cannot be tapped.
        std::function<bool(const QDate&)> estDesactive;
    };

    CalendrierAgenda(Options options, QDate focus, QWidget* parent = nullptr);

    void definirFocus(const QDate& jour);
    QDate focus() const { return m_focus; }
    Format format() const { return m_format; }
    void definirFormat(Format format);
    // The days drawn, Sunday first, row after row.
    QList<QDate> joursAffiches() const;
    // The dots drawn under that day (at most four).
    int points(const QDate& jour) const;
    // Within the bounds and not disabled.
    bool estChoisissable(const QDate& jour) const;
    // Draws again (the events or the selection changed).
    void rafraichir();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evenement) override;
    void mousePressEvent(QMouseEvent* evenement) override;

private:
    QRect grille() const;
    void deplacer(int sens);
    void mettreAJourEntete();

    Options m_options;
    QDate m_focus;
    Format m_format = Format::Semaine;
    QLabel* m_titre = nullptr;
    QPushButton* m_precedent = nullptr;
    QPushButton* m_suivant = nullptr;
    QPushButton* m_boutonFormat = nullptr;
};
