#pragma once

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include "app/presentation/widgets/dialogues/dialogue_intervalle_dates.h"

class Horloge;
class QLabel;
class QPushButton;

// A box ("boite") showing "dd/MM/yyyy → dd/MM/yyyy". When active, a click opens the date-range picker
// with the current range, from 1 January 2020 to today (on the given clock) plus 365 days; a chosen range is
// given by periodeChoisie, a cancelled picker changes nothing. Inactive: clicks do nothing, the box looks the
// same.
class SelecteurPeriode final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelecteurPeriode)

public:
    // The clock must outlive the selector.
    SelecteurPeriode(const Horloge& horloge, QDate debut, QDate fin, bool actif, QWidget* parent = nullptr);

    void definirPeriode(QDate debut, QDate fin);
    void definirActif(bool actif);
    QString texte() const;
    // The picker while it is open (a test seam), else null.
    DialogueIntervalleDates* dialogue() const { return m_dialogue; }

signals:
    void periodeChoisie(QDate debut, QDate fin);

private:
    QCoro::Task<> ouvrirDialogue();

    const Horloge& m_horloge;
    QDate m_debut;
    QDate m_fin;
    bool m_actif = true;
    QPointer<DialogueIntervalleDates> m_dialogue;
    QLabel* m_texte = nullptr;
};
