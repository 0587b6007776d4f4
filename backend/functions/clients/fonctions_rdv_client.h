#pragma once

class RegistreFonctions;

// The client space's appointments, for a caller with a client account and only on its linked files:
// lireMesRdvClient, annulerRdvParClient, lireDonneesReservationClient (the occupied intervals carry no
// client data) and reserverRdvEnLigne, which checks the day, the hours and the collaborator's
// occupation on the server's clock and local time.
void enregistrerFonctionsRdvClient(RegistreFonctions& registre);
