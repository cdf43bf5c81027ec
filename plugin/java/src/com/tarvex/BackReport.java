// The status a native reports through: 1 for success, -1 for failure, 0 when nothing was said.
package com.tarvex;

final class BackReport {
    int value;

    BackReport() {
        value = 0;
    }
}
