#pragma once
// skincheck dialog --program-folder D --template ID --out F.png [--hit X,Y]...
// Builds a dialog template as a skinned popup, writes its picture and prints its geometry.
int RunDialogCommand(int argc, char** argv);
