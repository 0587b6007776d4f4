#pragma once

class RegistreFonctions;

// The client space's PIN, for a caller with a client account: definirPinClient stores the argon2id hash
// of a first PIN in secrets_comptes_clients/{uid} (no client reads it) and a marker in
// comptes_clients/{uid}.pin_hash; signerContratClient checks the PIN and records the client's level-2
// signature of a contract of one of its linked files, the PNG kept in storage. Hashes run off the
// server thread (the functions' preparations). Five wrong PINs in a row lock the account's signing for
// 15 minutes; each try is counted in the store before its hash is checked.
void enregistrerFonctionsPinClient(RegistreFonctions& registre);
