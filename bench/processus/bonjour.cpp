// The start-up floor of a command: a C++ program that prints one line and stops.
#include <iostream>

int main() {
    std::cout << "QEL_Vimbo10\n";
}
