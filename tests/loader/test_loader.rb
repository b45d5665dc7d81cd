# The loader as the host's Ruby interpreter requires it: a module beside it is started with the "x64"
# folder as the working folder; a missing or damaged one, one for another processor, anything that is not a
# file, one without the entry or whose entry raises is reported in the loader's log; the working folder is
# always restored.
require 'minitest/autorun'
require 'openssl'
require 'fileutils'
require 'open3'
require 'rbconfig'
require 'tmpdir'

class LoaderTest < Minitest::Test
  LOADER = ENV.fetch('LIMNEX_LOADER')
  FAKE_MODULE = ENV.fetch('LIMNEX_FAKE_MODULE')
  NO_DLADDR = ENV.fetch('LIMNEX_NO_DLADDR')
  NO_ENTRY_MODULE = ENV.fetch('LIMNEX_NO_ENTRY_MODULE')
  MODULE = ENV.fetch('LIMNEX_MODULE')
  NAME = 'LimnexExLoader_2021_linux_x64_3_1_1.so'
  MODULE_NAME = 'LimnexEx_2021_linux_x64_3_1_1.so'

  def setup
    @dir = Dir.mktmpdir('loader')
    @log = File.join(@dir, 'loader.log')
    ENV['LIMNEX_LOADER_LOG'] = @log
  end

  def teardown
    FileUtils.rm_rf(@dir)
  end

  # A copy of the loader in its own folder; Ruby loads every copy anew since the paths differ.
  def install(name, with_module: false, with_x64: true)
    folder = File.join(@dir, name)
    FileUtils.mkdir_p(folder)
    FileUtils.mkdir_p(File.join(folder, 'x64')) if with_x64
    FileUtils.cp(LOADER, File.join(folder, NAME))
    install_module(FAKE_MODULE, folder) if with_module
    File.join(folder, NAME)
  end

  # A module as the build leaves it: with the digest recorded beside it.
  def install_module(built, folder)
    FileUtils.cp(built, File.join(folder, MODULE_NAME))
    FileUtils.cp("#{built}.digest", File.join(folder, "#{MODULE_NAME}.digest"))
  end

  # The program headers of a 64-bit module: [type, offset, size in the file] each.
  def segments(data)
    table, size, count = data[0x20, 8].unpack1('Q<'), data[0x36, 2].unpack1('S<'), data[0x38, 2].unpack1('S<')
    (0...count).map { |i| data[table + i * size, 56].unpack('L<L<Q<Q<Q<Q<').values_at(0, 2, 5) }
  end

  # The bytes the dynamic linker reads: up to the end of the program headers or the last loadable segment.
  def loaded_part(data)
    table, size, count = data[0x20, 8].unpack1('Q<'), data[0x36, 2].unpack1('S<'), data[0x38, 2].unpack1('S<')
    ends = segments(data).select { |type, *| type == 1 }.map { |_, offset, length| offset + length }
    data[0, [table + size * count, *ends].max]
  end

  def digest_line(data)
    part = loaded_part(data)
    "blake2b-512 #{part.size} #{OpenSSL::Digest.hexdigest('BLAKE2b512', part)}\n"
  end

  # Requires the loader in a host of its own, which must live on and not wait: the loader's log.
  def require_in_own_host(path)
    Open3.popen3(RbConfig.ruby, '-e', "require ARGV[0]; print 'alive'", path, chdir: @dir) do |input, out, err, host|
      input.close
      unless host.join(30)
        Process.kill('KILL', host.pid)
        host.join
        flunk "the host waits for ever on #{path}"
      end
      errors = err.read
      assert host.value.success?, "#{path}: #{host.value.inspect} #{errors}"
      assert_equal 'alive', out.read
    end
    File.read(@log).lines
  end

  def test_starts_the_module_beside_it_from_the_x64_folder_and_restores_the_working_folder
    before = Dir.pwd
    path = install('ok', with_module: true)
    require path
    assert_equal 1, $limnex_fake_module_starts
    assert_equal File.realpath(File.join(File.dirname(path), 'x64')), File.realpath($limnex_fake_module_cwd)
    assert_equal before, Dir.pwd
    refute File.exist?(@log), 'a successful load writes no log'
  end

  def test_a_missing_module_is_logged_with_the_loaders_reason
    before = Dir.pwd
    require install('missing')
    lines = File.read(@log).lines
    assert_equal "Failed to load extension\n", lines[0]
    assert_includes lines[1], 'LimnexEx_2021_linux_x64_3_1_1.so'
    assert_equal 2, lines.size
    assert_equal before, Dir.pwd
  end

  def test_a_module_without_the_entry_is_logged_with_the_entry_and_the_loaders_reason
    path = install('no_entry')
    install_module(NO_ENTRY_MODULE, File.dirname(path))
    require path
    lines = File.read(@log).lines
    assert_equal "Failed to load extension\n", lines[0]
    assert_match(/\AThe extension module has no entry Init_LimnexEx_2021_linux_x64_3_1_1: .*undefined symbol/,
                 lines[1])
    assert_equal 2, lines.size
  end

  # Copies of the real module cut short keep intact ELF headers; handed to the dynamic linker, they would kill
  # the host with a bus error. Each is required by a host of its own, which must live on.
  def test_a_module_cut_short_is_refused_with_its_reason_and_the_host_goes_on
    data = File.binread(MODULE)
    table, size, count = data[0x20, 8].unpack1('Q<'), data[0x36, 2].unpack1('S<'), data[0x38, 2].unpack1('S<')
    segments = (0...count).map { |i| data[table + i * size, 56].unpack('L<L<Q<Q<Q<Q<') }
    loads_end = segments.select { |type, *| type == 1 }.map { |_, _, offset, _, _, length| offset + length }
                        .max
    # Past the loadable segments lie only debugging data and section headers, which the dynamic linker never
    # reads: the cut falls inside the segments.
    { 'cut' => data[0, loads_end / 2], 'headers_only' => data[0, table + size * count] }.each do |name, bytes|
      path = install(name)
      File.binwrite(File.join(File.dirname(path), MODULE_NAME), bytes)
      output, errors, status = Open3.capture3(RbConfig.ruby, '-e', "require ARGV[0]; print 'alive'", path,
                                              chdir: @dir)
      assert status.success?, "#{name}: #{status.inspect} #{errors}"
      assert_equal 'alive', output
      lines = File.read(@log).lines
      assert_equal "Failed to load extension\n", lines[0]
      damaged = %r{\AThe extension module .*/#{name}/#{MODULE_NAME} is damaged: a loadable segment ends at }
      assert_match damaged, lines[1]
      assert lines[1].end_with?("past the end of the file (#{bytes.size} bytes)\n"), lines[1]
    end
  end

  def test_the_build_records_the_digest_of_what_the_dynamic_linker_reads
    data = File.binread(MODULE)
    assert_equal digest_line(data), File.binread("#{MODULE}.digest")
    assert_operator loaded_part(data).size, :<, data.size, 'the section headers at least lie past the part'
  end

  # Zero blocks where an interrupted copy or update left them, and a dynamic section flipped bit by bit: the
  # headers are intact, and only the content tells.
  def test_a_module_whose_content_differs_from_the_recorded_digest_is_refused_and_the_host_goes_on
    data = File.binread(MODULE)
    loads = segments(data).select { |type, *| type == 1 }
    _, dynamic, dynamic_size = segments(data).find { |type, *| type == 2 }
    damaged = loads.each_with_index.to_h do |(_, offset, length), i|
      at = offset + length / 2
      ["zeros_in_segment_#{i}", data[0, at] + "\0" * 4096 + data[at + 4096..]]
    end
    damaged['zeros_after_the_headers'] = data[0, 4096] + "\0" * (data.size - 4096)
    flipped = data[dynamic, dynamic_size].bytes.map { |b| b ^ 0xFF }.pack('C*')
    damaged['flipped_dynamic_section'] = data[0, dynamic] + flipped + data[dynamic + dynamic_size..]
    damaged.each do |name, bytes|
      assert_equal data.size, bytes.size, name
      path = install(name)
      install_module(MODULE, File.dirname(path))
      File.binwrite(File.join(File.dirname(path), MODULE_NAME), bytes)
      lines = require_in_own_host(path)
      assert_equal "Failed to load extension\n", lines[0], name
      assert_equal "The extension module #{File.dirname(path)}/#{MODULE_NAME} is damaged: its content differs " \
                   "from the digest recorded when it was built\n", lines[1], name
    end
  end

  # An install cut short leaves no digest, an empty one or half a line.
  def test_a_module_without_a_whole_digest_is_refused
    line = File.binread("#{MODULE}.digest")
    { 'no_digest' => [nil, 'is missing'], 'empty_digest' => ['', 'is damaged'],
      'half_a_digest' => [line[0, line.size / 2], 'is damaged'] }.each do |name, (text, reason)|
      path = install(name)
      FileUtils.cp(MODULE, File.join(File.dirname(path), MODULE_NAME))
      digest = File.join(File.dirname(path), "#{MODULE_NAME}.digest")
      File.binwrite(digest, text) if text
      lines = require_in_own_host(path)
      assert_equal ["Failed to load extension\n", "The extension module #{File.dirname(path)}/#{MODULE_NAME} cannot " \
                    "be checked: its digest file #{digest} #{reason}\n"], lines, name
    end
  end

  # Opened for reading, a named pipe waits for a writer for ever; a folder or a device is no module either.
  def test_what_is_not_a_regular_file_is_refused_unopened
    cases = {
      'pipe' => [MODULE_NAME, 'a named pipe'], 'folder' => [MODULE_NAME, 'a folder'],
      'device' => [MODULE_NAME, 'a device'], 'pipe_digest' => ["#{MODULE_NAME}.digest", 'a named pipe']
    }
    cases.each do |name, (file, kind)|
      path = install(name)
      install_module(MODULE, File.dirname(path))
      target = File.join(File.dirname(path), file)
      File.delete(target)
      case name
      when /pipe/ then File.mkfifo(target)
      when 'folder' then Dir.mkdir(target)
      else File.symlink('/dev/zero', target)
      end
      lines = require_in_own_host(path)
      assert_equal "Failed to load extension\n", lines[0], name
      assert_match(/#{Regexp.escape(target)} is #{kind}, not a regular file\n\z/, lines[1], name)
    end
  end

  # The digest matches: only the header's processor keeps the module from the dynamic linker, whose own
  # reason would be a missing file.
  def test_a_module_for_another_processor_is_named_so
    data = File.binread(MODULE)
    { 'arm' => [2, 183, 'ARM, 64-bit'], 'x86' => [1, 3, 'x86, 32-bit'] }.each do |name, (elf_class, machine, what)|
      bytes = data.dup
      bytes[4] = elf_class.chr
      bytes[18, 2] = [machine].pack('S<')
      path = install(name)
      File.binwrite(File.join(File.dirname(path), MODULE_NAME), bytes)
      File.binwrite(File.join(File.dirname(path), "#{MODULE_NAME}.digest"), digest_line(bytes))
      lines = require_in_own_host(path)
      assert_equal "Failed to load extension\n", lines[0], name
      assert_equal "The extension module #{File.dirname(path)}/#{MODULE_NAME} is built for another processor " \
                   "(#{what}) and cannot run on this one (x86-64, 64-bit)\n", lines[1], name
    end
  end

  def test_an_entry_that_raises_restores_the_working_folder_and_is_logged_before_the_exception_goes_on
    before = Dir.pwd
    path = install('raising', with_module: true)
    ENV['LIMNEX_FAKE_MODULE_RAISE'] = 'the start failed'
    error = assert_raises(RuntimeError) { require path }
    assert_equal 'the start failed', error.message
    assert_equal before, Dir.pwd
    assert_equal ["Failed to load extension\n", "The extension module's entry Init_LimnexEx_2021_linux_x64_3_1_1 " \
                  "failed: it raised RuntimeError: the start failed\n"], File.read(@log).lines
  ensure
    ENV.delete('LIMNEX_FAKE_MODULE_RAISE')
  end

  def test_a_second_failure_replaces_the_first
    require install('first', with_x64: false)
    require install('second')
    text = File.read(@log)
    assert_equal 1, text.scan('Failed to load extension').size
    assert_includes text, '/second/'
    refute_includes text, '/first/'
  end

  # The module sits beside the loader, and one in the root folder would do as well: neither is started when
  # the loader cannot tell its own folder.
  def test_a_loader_that_cannot_find_its_folder_writes_its_failure_and_starts_nothing
    path = install('lost', with_module: true)
    script = "require ARGV[0]; print [$limnex_fake_module_starts.inspect, Dir.pwd].join('|')"
    output, errors, status = Open3.capture3({ 'LD_PRELOAD' => NO_DLADDR }, RbConfig.ruby, '-e', script, path,
                                            chdir: @dir)
    assert status.success?, errors
    assert_equal "nil|#{File.realpath(@dir)}", output
    assert_equal ["Failed to load extension\n", "The folder of the extension loader cannot be found\n"],
                 File.read(@log).lines
  end

  def test_the_log_is_never_written_through_a_symbolic_link
    target = File.join(@dir, 'victim.txt')
    File.write(target, "keep me\n")
    File.symlink(target, @log)
    require install('linked')
    assert_equal "keep me\n", File.read(target)
  end
end
