// The class loader of one instance's class space. It asks the runtime first, so that nothing a
// world carries replaces a class of the host or of the runtime; then the world (the classes the
// viewer serves, then those the world file holds); then the page's code base (one directory, or
// several separated by the path separator). Every class it defines is sandboxed, and the viewer's
// natives of a class are bound in each class space that defines it.
package com.tarvex;

import com.tarvex.host.Sandbox;

import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.security.ProtectionDomain;

public class NNTarvexClassLoader extends ClassLoader {
    /** Longest class file read from the code base. */
    private static final long MAX_CLASS_BYTES = 16L << 20;
    /** Longest class name accepted. */
    private static final int MAX_NAME_CHARS = 1024;

    private final int tarv;
    private final File[] codebase;
    private final ProtectionDomain domain = Sandbox.classSpaceDomain();

    public NNTarvexClassLoader(int tarv, String codebase) {
        super(ClassLoader.getSystemClassLoader());
        this.tarv = tarv;
        this.codebase = codebase == null || codebase.isEmpty() ? null : directories(codebase);
    }

    /** The class file of a class the world knows ("a/b/C"), or null. */
    static native byte[] getClass(int tarv, String name);

    /** Binds the viewer's natives of a class this loader has just defined. */
    private static native void bindNatives(Class<?> c);

    private static File[] directories(String path) {
        String[] parts = path.split(File.pathSeparator);
        File[] dirs = new File[parts.length];
        for (int i = 0; i < parts.length; ++i) dirs[i] = new File(parts[i]);
        return dirs;
    }

    static boolean validBinaryName(String name) {
        if (name == null || name.isEmpty() || name.length() > MAX_NAME_CHARS) return false;
        boolean start = true;
        for (int i = 0; i < name.length(); ++i) {
            char c = name.charAt(i);
            if (c == '.') {
                if (start) return false;
                start = true;
            } else if (start ? Character.isJavaIdentifierStart(c) : Character.isJavaIdentifierPart(c)) {
                start = false;
            } else {
                return false;
            }
        }
        return !start;
    }

    @Override
    protected Class<?> findClass(String name) throws ClassNotFoundException {
        // Checked before any native is asked: the viewer only ever sees binary names.
        if (!validBinaryName(name)) throw new ClassNotFoundException(name);
        byte[] bytes = null;
        try {
            bytes = getClass(tarv, name.replace('.', '/'));
        } catch (UnsatisfiedLinkError e) {
            bytes = null;  // the world's classes are not served yet
        }
        if (bytes == null && codebase != null) bytes = readCodebase(name);
        if (bytes == null) throw new ClassNotFoundException(name);
        Class<?> c = define(name, bytes);
        try {
            bindNatives(c);
        } catch (UnsatisfiedLinkError e) {
            // No viewer to bind to: the class's natives stay unbound.
        }
        return c;
    }

    /**
     * Defines the bytes as the class `name` and nothing else. The bytes come from a world file or
     * a page, so whatever the runtime refuses (a format error, another name inside, a forbidden
     * package, a second definition in this space, a super class that cannot be had) is told as
     * the class not being found.
     */
    private Class<?> define(String name, byte[] bytes) throws ClassNotFoundException {
        try {
            return defineClass(name, bytes, 0, bytes.length, domain);
        } catch (LinkageError | RuntimeException e) {
            throw new ClassNotFoundException(name, e);
        }
    }

    private byte[] readCodebase(final String name) {
        // The code base is the host's to read, whoever's class asked for the load.
        return AccessController.doPrivileged(new PrivilegedAction<byte[]>() {
            @Override
            public byte[] run() {
                for (File dir : codebase) {
                    byte[] bytes = readFile(new File(dir, name.replace('.', File.separatorChar) + ".class"));
                    if (bytes != null) return bytes;
                }
                return null;
            }
        });
    }

    private static byte[] readFile(File file) {
        long length = file.length();
        if (!file.isFile() || length <= 0 || length > MAX_CLASS_BYTES) return null;
        byte[] bytes = new byte[(int) length];
        try (InputStream in = new FileInputStream(file)) {
            int off = 0;
            while (off < bytes.length) {
                int n = in.read(bytes, off, bytes.length - off);
                if (n < 0) return null;
                off += n;
            }
        } catch (IOException e) {
            return null;
        }
        return bytes;
    }
}
