#pragma once

#include <map>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/domain/entities/app_pays.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/valeur.h"

class AppTextField;
class ConfigReseauPaysEditeur;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class PrimaryButton;

// The administrators' network parameters: "Barème à configurer" ("selecteurPays"), then the global form
// (fields named by their argument keys, type lists "type_<key>", "erreurConfig", "succesConfig",
// "enregistrerConfig") or the selected country's editor. Both documents are read once; a failed read shows
// "Impossible de lire les paramètres réseau : " ("etatConfig") and "Réessayer" ("reessayerConfig").
class ConfigReseauScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfigReseauScreen)

public:
    explicit ConfigReseauScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construireFormulaire(QWidget* parent);
    void ajouterRegle(const QString& cle, const QString& titre, const QString& note, QWidget* parent);
    AppTextField*
    ajouterChamp(const QString& cle, const QString& libelle, const QString& indication, QWidget* parent);
    void choisirPays(int index);
    void actualiser();
    QCoro::Task<> charger();
    QCoro::Task<> enregistrer();

    QList<AppPays> m_paysActifs;
    std::optional<QString> m_code;
    bool m_chargement = true;
    std::optional<QString> m_erreurLecture;
    std::optional<Carte> m_reseau;
    std::optional<Carte> m_reseauPrive;
    bool m_envoi = false;
    std::optional<QString> m_erreur;
    std::optional<QString> m_succes;
    std::map<QString, QString> m_types;

    QProgressBar* m_indicateurChargement = nullptr;
    QLabel* m_etat = nullptr;
    QPushButton* m_reessayer = nullptr;
    QWidget* m_selecteur = nullptr;
    QComboBox* m_listePays = nullptr;
    QWidget* m_formulaire = nullptr;
    QWidget* m_zoneEditeur = nullptr;
    ConfigReseauPaysEditeur* m_editeur = nullptr;
    std::map<QString, AppTextField*> m_champs;
    std::map<QString, QComboBox*> m_listesTypes;
    QLabel* m_messageErreur = nullptr;
    QLabel* m_messageSucces = nullptr;
    PrimaryButton* m_bouton = nullptr;
    QProgressBar* m_indicateurEnvoi = nullptr;
};
