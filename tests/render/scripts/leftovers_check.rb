# The second session: at its start the extension removed the temporary files of the first session's cut
# save in the folder it had written to, older than this start, and nothing else.
require_relative 'render_helpers'

planted = File.readlines(File.join(ENV.fetch('HOME'), 'planted'), chomp: true).map { |l| l.split(' ', 2) }
planted.each do |what, path|
  check_equal(what != 'gone', File.exist?(path), "#{what}: #{path}")
end
folder = File.dirname(planted.first[1])
check(File.directory?(File.join(folder, '.in.png.0badf00d')), 'a folder of the name is kept')
check(extension_log.include?("Removed 1 unfinished temporary file(s) in #{folder}\n"), "the log says so: #{extension_log}")
puts 'leftovers_check ok'
