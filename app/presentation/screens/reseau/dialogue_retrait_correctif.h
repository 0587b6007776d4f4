#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include "platform/values/nombre.h"

class AppTextField;
class PuceChoix;
class QLabel;
class QListWidget;
class QProgressBar;
struct AppCibleCorrectif;

// "Retrait correctif": the target kind ("cibleBoutique", "cibleActeur"), "champRecherche" with its
// indicator ("indicateurRecherche") and results ("resultatsRecherche", a click chooses), the balance
// ("soldeWallet", "soldeCredits"), "champMontant", "champNote", "erreurDialogue" and "Confirmer"
// ("valider"). Each change of the search text starts one search of at least 2 trimmed characters (fewer
// empties the results); the search that ends last gives the results, unless the kind changed meanwhile.
// A failed search leaves no results.
class DialogueRetraitCorrectif final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueRetraitCorrectif)

public:
    using Recherche = std::function<QCoro::Task<QList<AppCibleCorrectif>>(QString typeCible, QString texte)>;

    explicit DialogueRetraitCorrectif(Recherche recherche, QWidget* parent = nullptr);
    ~DialogueRetraitCorrectif() override;

    QString cibleId() const { return m_cible.value_or(QString()); }
    const QString& typeCible() const { return m_typeCible; }
    const QString& typeSolde() const { return m_typeSolde; }
    Nombre montant() const { return m_montant; }
    QString notes() const;

private:
    void choisirTypeCible(const QString& type);
    void choisirTypeSolde(const QString& type);
    void rechercher(const QString& texte);
    QCoro::Task<> executerRecherche(QString type, QString texte);
    void afficherResultats();
    void confirmer();

    Recherche m_recherche;
    QString m_typeCible = QStringLiteral("boutique");
    QString m_typeSolde = QStringLiteral("wallet");
    std::optional<QString> m_cible;
    QList<AppCibleCorrectif> m_resultats;
    int m_recherchesEnCours = 0;
    Nombre m_montant;
    PuceChoix* m_cibleBoutique = nullptr;
    PuceChoix* m_cibleActeur = nullptr;
    AppTextField* m_champRecherche = nullptr;
    QProgressBar* m_indicateur = nullptr;
    QListWidget* m_liste = nullptr;
    PuceChoix* m_soldeWallet = nullptr;
    PuceChoix* m_soldeCredits = nullptr;
    AppTextField* m_champMontant = nullptr;
    AppTextField* m_note = nullptr;
    QLabel* m_erreur = nullptr;
};
