#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/nombre.h"

class Observation;
class QVBoxLayout;

// The frame of a debt or receivable screen of one file: the title bar over a body the screen rebuilds,
// the balance box ("boiteSolde": "libelleSolde" and the amount in red), and the repayment under the
// screen's sections: the error ("erreurEcran"), "Enregistrer un remboursement" ("boutonRembourser"), the
// dialog, the indicator ("indicateurRemboursement") while it saves, then "Remboursement enregistré." or
// the error. The screen calls demarrer() last in its constructor.
class EcranSoldeDette : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranSoldeDette)

public:
    ~EcranSoldeDette() override;

    bool occupe() const { return m_occupe; }

protected:
    // The repayment's write, given what the dialog holds.
    using Ecriture = std::function<QCoro::Task<>(QString mode, Nombre montant, std::optional<QString> notes)>;

    EcranSoldeDette(Conteneur& conteneur,
                    const QString& nomEcran,
                    const QString& titre,
                    bool avertissementCaisse,
                    QWidget* parent);

    void demarrer();
    virtual void construire(Lecteur& l) = 0;
    // The write of an accepted repayment; none when it cannot run (no shop, nobody signed in).
    virtual std::optional<Ecriture> ecritureRemboursement() = 0;

    void remplacerCorps(QWidget* corps);
    void reconstruire();
    // The decimals of the active shop's currency that balances are counted in; none while they load.
    static std::optional<int> decimalesDevise(Lecteur& l);
    static QWidget*
    boiteSolde(const QString& libelle, const QString& nomMontant, MontantMineur solde, QWidget* parent);
    // The error, then the repayment's button or indicator when it may be recorded and solde is above 0.
    void
    ajouterRemboursement(QVBoxLayout* colonne, bool peutRembourser, MontantMineur solde, QWidget* parent);

    // The screen's error ("erreurEcran"), shown by the next rebuild.
    QString m_erreur;

private:
    QCoro::Task<> rembourser(MontantMineur solde);

    bool m_avertissementCaisse;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    Observation* m_partie = nullptr;
    bool m_occupe = false;
};
